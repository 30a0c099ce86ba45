[General]
Version=Boomforge v1.0
Comment=Tight snare: higher bodies, short bright snap
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=100
F1=240
F2=220
Droop=20
Phase=0
Envelope=0,100 800,60 3500,20 7000,0 
[Noise]
On=1
Level=55
Slope=0
Envelope=0,100 500,50 3000,15 7000,0 
[Overtones]
On=1
Level=80
F1=410
Wave1=0
Track1=0
F2=430
Wave2=0
Track2=0
Filter=0
Method=0
Param=50
Envelope1=0,100 600,50 3000,15 6000,0 
Envelope2=0,100 600,50 3000,15 6000,0 
[NoiseBand]
On=1
Level=95
F=6000
dF=90
Envelope=0,100 500,50 3000,15 7000,0 
[NoiseBand2]
On=1
Level=85
F=9000
dF=70
Envelope=0,100 500,45 3000,12 6500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
