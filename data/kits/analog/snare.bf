[General]
Version=Boomforge v1.0
Comment=Snare: 200 Hz body, noise bands at 5.5 and 8.5 kHz
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=0
FilterEnv=0,100 2500,90 9000,75 442000,75 442000,0 
[Tone]
On=1
Level=100
F1=200
F2=175
Droop=20
Phase=0
Envelope=0,100 800,60 3500,20 7000,0 
[Noise]
On=1
Level=60
Slope=0
Envelope=0,100 600,60 3000,25 9000,0 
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
F=5500
dF=85
Envelope=0,100 600,60 3000,25 9000,0 
[NoiseBand2]
On=1
Level=90
F=8500
dF=70
Envelope=0,100 600,60 3000,25 9000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
