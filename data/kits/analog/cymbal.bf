[General]
Version=Boomforge v1.0
Comment=Ride cymbal: ring-modulated squares, noise, 9 kHz band
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=1
FilterEnv=0,35 442000,35 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=1
Level=70
Slope=0
Envelope=0,100 3000,55 20000,25 70000,0 
[Overtones]
On=1
Level=70
F1=1047
Wave1=4
Track1=0
F2=1480
Wave2=4
Track2=0
Filter=0
Method=2
Param=100
Envelope1=0,100 4000,40 30000,12 75000,0 
Envelope2=0,100 78000,100 80000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=1
Level=100
F=9000
dF=70
Envelope=0,100 5000,50 40000,15 80000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
