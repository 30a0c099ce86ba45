[General]
Version=Boomforge v1.0
Comment=Snare: 205 Hz body, 4.2 and 7.5 kHz bands, snap
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=108
F1=205
F2=180
Droop=30
Phase=0
Envelope=0,100 1000,60 4000,20 8000,0 
[Noise]
On=1
Level=65
Slope=40
Envelope=0,100 400,0 
[Overtones]
On=0
Level=128
F1=200
Wave1=0
Track1=0
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=50
Envelope1=0,100 2500,20 6250,0 
Envelope2=0,100 2000,20 5000,0 
[NoiseBand]
On=1
Level=100
F=4200
dF=75
Envelope=0,100 1500,50 6000,20 11000,0 
[NoiseBand2]
On=1
Level=85
F=7500
dF=60
Envelope=0,100 1000,40 4000,15 8000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
